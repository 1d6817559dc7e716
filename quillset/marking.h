// The marking command for the job given with -j.
#ifndef QUILLSET_MARKING_H
#define QUILLSET_MARKING_H

int send_mark_command();

#endif
