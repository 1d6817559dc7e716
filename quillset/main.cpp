/*
 * The entry point: passes the arguments to quillset_main and returns its status.
 */
#include "quillset.h"

int main(int argc, char *argv[])
{
    return quillset_main(argc, argv);
}
