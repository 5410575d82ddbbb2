// The service's own refusal of the stored sign-in at a token refresh (an
// answer that is no success), as against a refresh that could not be made.
export class RefreshRefused extends Error {}
