// A guest may read the library but change nothing, share nothing and see no
// members: every such action is refused with this error.
import { KeyedError } from '../api/serviceFailure'

// The same text in every interface language: it is the log's; the user reads
// the catalog's.
export const LOGIN_REQUIRED = '请先登录'
export const loginRequired = () => new KeyedError(LOGIN_REQUIRED, 'errors.auth.loginRequired')
export const isLoginRequired = (error: unknown) => error instanceof KeyedError && error.message === LOGIN_REQUIRED
