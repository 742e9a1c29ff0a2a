// Encrypts a plain OOXML workbook with npm officecrypto-tool (agile encryption).
// Usage: node officecrypto_encrypt.js IN OUT; the password comes on stdin, never on
// the command line.
const fs = require("fs");
const officeCrypto = require("officecrypto-tool");

const [src, dst] = process.argv.slice(2);
const password = fs.readFileSync(0, "utf8").replace(/\n$/, "");
fs.writeFileSync(dst, officeCrypto.encrypt(fs.readFileSync(src), { password }));
