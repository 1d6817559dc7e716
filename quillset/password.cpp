// Answers the server's password requests from the password file.
#include "quillset.h"

#include "request.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static void wipe(void *data, std::size_t size);
[[noreturn]] static void end_program();

// Called by libcups within a request whenever the server demands
// authentication. The file is read afresh each time, so a password changed
// between two requests is picked up.
const char *password_callback(const char *prompt)
{
    (void)prompt;
    clear_password();
    // Past the request's bound nothing may be sent again.
    if (printserver::requestOutOfTime())
        return nullptr;

    if (!password_file) {
        fputs(_("Need password file for authentication\n"), stderr);
        end_program();
    }

    FILE *file = fopen(password_file, "r");
    if (!file) {
        fputs(_("Could not open password file for reading\n"), stderr);
        return nullptr;
    }
    // Our own stream buffer, so that the file's bytes can be wiped too.
    char stream_buffer[BUFSIZ];
    setvbuf(file, stream_buffer, _IOFBF, sizeof(stream_buffer));

    char line[kPasswordBytes];
    if (!fgets(line, sizeof(line), file)) {
        fputs(_("Could not read password from file\n"), stderr);
        fclose(file);
        wipe(stream_buffer, sizeof(stream_buffer));
        return nullptr;
    }
    line[strcspn(line, "\n")] = '\0';
    fclose(file);
    wipe(stream_buffer, sizeof(stream_buffer));

    if (password_tries == 3) {
        wipe(line, sizeof(line));
        fputs(_("Incorrect password\n"), stderr);
        end_program();
    }

    password_tries++;
    memcpy(password_buffer, line, sizeof(password_buffer));
    wipe(line, sizeof(line));
    return password_buffer;
}

// Unlike memset, not optimised away although the memory is not read again.
static void wipe(void *data, std::size_t size)
{
    explicit_bzero(data, size);
}

// Ends the program from within a library request, with status 1.
[[noreturn]] static void end_program()
{
    free_state();
    exit(1);
}
