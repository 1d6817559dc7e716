// For the unit tests and the fuzz targets only: what one of quillset's
// writers writes, caught in memory.
#ifndef QUILLSET_TESTSUPPORT_WRITTEN_H
#define QUILLSET_TESTSUPPORT_WRITTEN_H

#include <cstdio>
#include <cstdlib>
#include <string>

// What write(FILE *) writes to the stream it is given.
template <class Write> std::string writtenBy(Write write)
{
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    write(out);
    std::fclose(out);
    std::string result(text, size);
    std::free(text);
    return result;
}

#endif
