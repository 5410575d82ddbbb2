// The store tests' stand-ins for the sync service, the local database, the
// data endpoints, the guide, the tokens, the token refresh and the kept user
// (storeFakes.testkit.ts). Import this first, before any store, so that the
// stores' own imports get the stand-ins.
import { vi } from 'vitest'

vi.mock('../db/syncService', async () => (await import('./storeFakes.testkit')).syncServiceModule)
vi.mock('../db/localDatabase', async () => (await import('./storeFakes.testkit')).localDatabaseModule)
vi.mock('../api/dataApi', async () => (await import('./storeFakes.testkit')).dataApiModule)
vi.mock('../db/guidePhrases', async () => (await import('./storeFakes.testkit')).guideModule)
vi.mock('../api/tokens', async () => (await import('./storeFakes.testkit')).tokensModule)
vi.mock('../account/refreshToken', async () => (await import('./storeFakes.testkit')).refreshModule)
vi.mock('../db/keptUser', async () => (await import('./storeFakes.testkit')).keptUserModule)
