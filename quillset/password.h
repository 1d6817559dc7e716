// Answers the server's password requests from the password file or, without
// one, from the terminal.
#ifndef QUILLSET_PASSWORD_H
#define QUILLSET_PASSWORD_H

const char *password_callback(const char *prompt);

#endif
