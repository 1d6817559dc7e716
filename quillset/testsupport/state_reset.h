// For the unit tests and the fuzz targets only: the program reads its
// command line once and never needs this.
#ifndef QUILLSET_TESTSUPPORT_STATE_RESET_H
#define QUILLSET_TESTSUPPORT_STATE_RESET_H

// Releases the state and puts every variable back to its initial value, so
// that the command line can be read more than once in one process.
void reset_state();

#endif
