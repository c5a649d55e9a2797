// mebirako-pim account add|list|remove.
#pragma once

int CommandAccount(int argc, char **argv);
