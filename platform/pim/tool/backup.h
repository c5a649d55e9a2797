// mebirako-pim backup FILE and restore [--yes] FILE.
#pragma once

int CommandBackup(int argc, char **argv);
int CommandRestore(int argc, char **argv);
