// mebirako-pim account add|list|remove and subscribe.
#pragma once

int CommandAccount(int argc, char **argv);
int CommandSubscribe(int argc, char **argv);
