// zsid import: turns .sid tunes into zsid tunes (the command line of lib/import/).
#pragma once

// argv[0] is "import"; returns the exit status: 0 all converted, 1 some refused,
// 2 a usage error.
int zsid_import_main(int argc, char** argv);
