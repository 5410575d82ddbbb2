// The settings page's one toast, as the export, the import and the cards use it.
export type ToastType = 'success' | 'error' | 'info'

export type ShowToast = (message: string, type?: ToastType) => void
