// An S3-compatible server on loopback for the object-storage client's tests.
//   node server.js MODULES_DIR STORAGE_DIR BUCKET
// MODULES_DIR holds node_modules with the server package; objects are kept in STORAGE_DIR; the
// bucket BUCKET exists from the start. Prints the chosen port on a line of its own once it
// listens, and stops when its standard input closes (so it never outlives the test that
// started it) or on SIGTERM. The server accepts the access key S3RVER with the secret S3RVER.
'use strict'
const path = require('node:path')

const [modulesDir, directory, bucket] = process.argv.slice(2)
if (!modulesDir || !directory || !bucket) {
  process.stderr.write('usage: node server.js MODULES_DIR STORAGE_DIR BUCKET\n')
  process.exit(2)
}
const S3rver = require(path.resolve(modulesDir, 'node_modules', '@20minutes', 's3rver'))

const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  vhostBuckets: false,
  configureBuckets: [{ name: bucket }],
})

let stopping = false
function stop() {
  if (stopping) return
  stopping = true
  server.close().finally(() => process.exit(0))
  setTimeout(() => process.exit(0), 2000).unref()
}

server.run().then(
  (address) => {
    process.stdout.write(`${address.port}\n`)
    process.stdin.on('end', stop)
    process.stdin.on('error', stop)
    process.stdin.resume()
    process.on('SIGTERM', stop)
  },
  (err) => {
    process.stderr.write(`cannot start the server: ${err.message}\n`)
    process.exit(1)
  }
)
