// quillset's catalogue: every user text goes through _() where it is written.
#ifndef QUILLSET_CATALOGUE_H
#define QUILLSET_CATALOGUE_H

#include <libintl.h>

#define _(String) gettext(String)

#endif
