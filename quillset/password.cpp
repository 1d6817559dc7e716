// Answers the server's password requests from the password file.
#include "password.h"

#include "arguments.h"
#include "catalogue.h"
#include "state.h"

#include <ippclient/request.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

static void wipe(void *data, std::size_t size);
static void cut_line_end(char *line, FILE *file);
static void warn_if_others_can_read(FILE *file);
[[noreturn]] static void end_program();

// Called by libcups within a request whenever the server demands
// authentication. The file is read afresh each time, so a password changed
// between two requests is picked up.
const char *password_callback(const char *prompt)
{
    (void)prompt;
    clear_password();
    // Past the request's bound nothing may be sent again.
    if (ippclient::requestOutOfTime())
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
    warn_if_others_can_read(file);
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
    cut_line_end(line, file);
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

// Cuts the line at its end: a newline, or a carriage return and newline
// (a file written on another system), even when the newline is beyond the
// bytes read. Any other carriage return belongs to the password.
static void cut_line_end(char *line, FILE *file)
{
    std::size_t length = strcspn(line, "\n");
    const bool newline_read = line[length] == '\n';
    line[length] = '\0';
    if (length > 0 && line[length - 1] == '\r') {
        if (newline_read) {
            line[length - 1] = '\0';
        } else {
            const int next = getc(file);
            if (next == '\n')
                line[length - 1] = '\0';
        }
    }
}

// Warns, naming the file, when its permissions let others than its owner
// at the password; the file still serves. Said at the first password of
// the run, not again at each retry.
static void warn_if_others_can_read(FILE *file)
{
    struct stat status;
    if (password_tries > 0 || fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) ||
        (status.st_mode & 077) == 0)
        return;
    fprintf(stderr,
            _("Warning: the password file '%s' is open to others (permissions %04o); make it "
              "readable by its owner only: chmod 600\n"),
            shown_argument(password_file).c_str(), static_cast<unsigned>(status.st_mode & 07777));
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
