'use strict';
// node data_script.js OUT.js FILE...: the show's data files as a script, for the page opened
// from a file, where it may fetch nothing but scripts: TumkaData maps each file's name to its
// bytes in base64.
const fs = require('fs');
const path = require('path');

const [out, ...files] = process.argv.slice(2);
const data = {};
for (const file of files) data[path.basename(file)] = fs.readFileSync(file).toString('base64');
fs.writeFileSync(out + '.tmp', '// The show\'s data files, for the page opened from a file.\n' +
                                'var TumkaData = ' + JSON.stringify(data, null, 1) + ';\n');
fs.renameSync(out + '.tmp', out);
