// The host's credential store and HTTP service as the tests of the service
// clients use them (fakeHostServices.testkit.ts): a credential store in
// memory, and HTTP that the test routes, to the fake service for one. Import
// this first, before the module under test.
import { vi } from 'vitest'

vi.mock('../host/credentials', async () => (await import('./fakeHostServices.testkit')).memoryCredentials)
vi.mock('../host/http', async () => (await import('./fakeHostServices.testkit')).fakeHostHttpModule)
