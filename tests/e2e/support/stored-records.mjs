// An expression for evaluate(): the records of the named object stores of a
// page's IndexedDB database, read with the bare IndexedDB API, as
// { store: records }; null when the database does not exist (it is never
// created by the read).
export const storedRecords = (databaseName, stores) => `(async () => {
  const name = ${JSON.stringify(databaseName)}
  const stores = ${JSON.stringify(stores)}
  if (!(await indexedDB.databases()).some((d) => d.name === name)) return null
  const db = await new Promise((resolve, reject) => {
    const request = indexedDB.open(name)
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })
  const all = (store) => new Promise((resolve, reject) => {
    const request = db.transaction(store).objectStore(store).getAll()
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })
  const lists = await Promise.all(stores.map(all))
  db.close()
  return Object.fromEntries(stores.map((store, i) => [store, lists[i]]))
})()`
