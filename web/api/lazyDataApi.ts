// The service's data endpoints, fetched from the asset table when they are
// first called: the first screen draws from the local database, so the main
// page's start-up scripts leave them out.
export const loadDataApi = () => import('./dataApi')
