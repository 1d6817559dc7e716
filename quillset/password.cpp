// Answers the server's password requests from the password file or, without
// one, from the terminal.
#include "password.h"

#include "arguments.h"
#include "catalogue.h"
#include "state.h"
#include "terminal.h"

#include <ippclient/request.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static bool typed_password(const char *prompt, char *password, std::size_t size);
static void write_all(int fd, const char *data, std::size_t size);
[[noreturn]] static void refuse_further_tries();
static void wipe(void *data, std::size_t size);
static void cut_line_end(char *line, FILE *file);
static void warn_if_others_can_read(FILE *file);
[[noreturn]] static void end_program();

// Called by libcups within a request whenever the server demands
// authentication. The file is read afresh each time, so a password changed
// between two requests is picked up.
const char *password_callback(const char *prompt)
{
    clear_password();
    // Past the request's bound nothing may be sent again.
    if (ippclient::requestOutOfTime())
        return nullptr;

    if (!password_file) {
        if (password_tries == 3)
            refuse_further_tries();
        if (typed_password(prompt, password_buffer, sizeof(password_buffer))) {
            password_tries++;
            return password_buffer;
        }
        return nullptr;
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
        refuse_further_tries();
    }

    password_tries++;
    memcpy(password_buffer, line, sizeof(password_buffer));
    wipe(line, sizeof(line));
    return password_buffer;
}

// Asks for the password at the terminal, as CUPS's own clients do: the
// library's prompt, nothing echoed, the line edited with the terminal's
// erase and kill characters; its interrupt or end-of-file character on an
// empty line gives up (false, no password). Without a terminal, where
// nobody can answer, the program ends with the way to give one.
static bool typed_password(const char *prompt, char *password, std::size_t size)
{
    const int tty = isatty(STDIN_FILENO) ? open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    struct termios original;
    if (tty < 0 || tcgetattr(tty, &original) != 0) {
        if (tty >= 0)
            close(tty);
        fputs(_("Need password file for authentication: without a terminal to type the password "
                "at, give it with --pass-file\n"),
              stderr);
        end_program();
    }
    struct termios quiet = original;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHOE | ISIG));
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    tcsetattr(tty, TCSAFLUSH, &quiet);

    const std::string shown = printable_text(prompt ? prompt : "", prompt ? strlen(prompt) : 0);
    write_all(tty, shown.data(), shown.size());

    std::size_t length = 0;
    bool given = false;
    for (;;) {
        unsigned char c;
        if (read(tty, &c, 1) != 1)
            break;
        if (c == '\n' || c == '\r') {
            given = true;
            break;
        }
        if (c == quiet.c_cc[VINTR] || (c == quiet.c_cc[VEOF] && length == 0))
            break;
        if (c == quiet.c_cc[VERASE] || c == 0x7f || c == '\b') {
            if (length > 0)
                length--;
        } else if (c == quiet.c_cc[VKILL]) {
            length = 0;
        } else if (c < 0x20 || length + 1 >= size) {
            write_all(tty, "\a", 1);
        } else {
            password[length++] = static_cast<char>(c);
        }
    }
    password[length] = '\0';
    write_all(tty, "\n", 1);
    tcsetattr(tty, TCSAFLUSH, &original);
    close(tty);
    if (!given)
        wipe(password, size);
    return given;
}

static void write_all(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// After three passwords the server has refused, the program gives up.
[[noreturn]] static void refuse_further_tries()
{
    fputs(_("Incorrect password\n"), stderr);
    end_program();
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
