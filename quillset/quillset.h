// quillset: print or set the attributes of one job or printer of the
// labelled print server, list its held jobs, and mark one job. The program
// itself: what main hands the command line to.
#ifndef QUILLSET_QUILLSET_H
#define QUILLSET_QUILLSET_H

// Runs the program and gives the status it ends with.
int quillset_main(int argc, char *argv[]);

#endif
