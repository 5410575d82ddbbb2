// The page's side of the loopback sign-in server: it listens for the host's
// "auth-success" and "auth-error" events and hands each one to the single
// handler of its kind, if any. A browser sign-in sets the handlers while it
// waits; with none set, an event is dropped.
//
// Console lines name the event and its provider, never a token.
import { listen, type UnlistenFn } from '../host/event'

export interface AuthSuccessPayload {
  access_token: string
  refresh_token: string
  provider: string
}

export interface AuthErrorPayload {
  message: string
  provider: string
}

export type AuthSuccessHandler = (payload: AuthSuccessPayload) => void
export type AuthErrorHandler = (payload: AuthErrorPayload) => void

export class AuthEvents {
  isListening = false
  unlistenSuccess: UnlistenFn | null = null
  unlistenError: UnlistenFn | null = null
  authSuccessCallback: AuthSuccessHandler | null = null
  authErrorCallback: AuthErrorHandler | null = null
  // A start under way: a second caller waits for it instead of registering twice.
  private starting: Promise<void> | null = null

  async startListening(): Promise<void> {
    if (this.isListening) {
      console.log('Auth callback server is already listening')
      return
    }
    this.starting ??= this.register().finally(() => {
      this.starting = null
    })
    return this.starting
  }

  private async register(): Promise<void> {
    let unlistenSuccess: UnlistenFn | null = null
    try {
      unlistenSuccess = await listen<AuthSuccessPayload>('auth-success', (event) => this.dispatchSuccess(event.payload))
      this.unlistenError = await listen<AuthErrorPayload>('auth-error', (event) => this.dispatchError(event.payload))
      this.unlistenSuccess = unlistenSuccess
      this.isListening = true
    } catch (error) {
      // A half-made registration would deliver every success twice after the next start.
      unlistenSuccess?.()
      console.error('Failed to start auth callback server:', error)
      throw error
    }
  }

  onAuthSuccess(handler: AuthSuccessHandler | null): void {
    this.authSuccessCallback = handler
  }

  onAuthError(handler: AuthErrorHandler | null): void {
    this.authErrorCallback = handler
  }

  stopListening(): void {
    if (!this.isListening) return
    try {
      this.unlistenSuccess?.()
      this.unlistenError?.()
    } catch (error) {
      console.error('Error stopping auth callback server:', error)
    }
    this.unlistenSuccess = null
    this.unlistenError = null
    this.isListening = false
  }

  private dispatchSuccess(payload: AuthSuccessPayload): void {
    console.log('Received auth-success event for provider:', payload?.provider)
    if (!this.authSuccessCallback) {
      console.warn('No auth success callback registered!')
      return
    }
    this.authSuccessCallback(payload)
  }

  private dispatchError(payload: AuthErrorPayload): void {
    console.log('Received auth-error event for provider:', payload?.provider)
    if (!this.authErrorCallback) {
      console.warn('No auth error callback registered!')
      return
    }
    this.authErrorCallback(payload)
  }
}

let instance: AuthEvents | null = null

// The main window's one listener, made on first use.
export function authEvents(): AuthEvents {
  instance ??= new AuthEvents()
  return instance
}
