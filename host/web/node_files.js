// Under node the program sees the host's files at their own paths, as a native program does
// (the page has only the files it is given). Linked in front of tumka.js (--pre-js).
if (typeof process === 'object' && process.versions && process.versions.node) {
  Module.preRun = [].concat(Module.preRun || [], () => {
    const fs = require('fs');
    for (const name of fs.readdirSync('/')) {
      if (name === 'dev' || name === 'proc' || name === 'sys') continue;
      const path = '/' + name;
      let isFolder = false;
      try {
        isFolder = fs.statSync(path).isDirectory();
      } catch (e) {
        continue;
      }
      if (!isFolder) continue;
      try {
        FS.mkdir(path);
      } catch (e) {  // the program's own /tmp and /home are there already
      }
      FS.mount(NODEFS, {root: path}, path);
    }
    FS.chdir(process.cwd());
  });
}
