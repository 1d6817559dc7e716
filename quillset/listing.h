// The held jobs in two tables, and the marking command.
#ifndef QUILLSET_LISTING_H
#define QUILLSET_LISTING_H

#include "job_entries.h"

#include <string>

int list_held_jobs();
int send_mark_command();
std::string format_table_line(const char *const cells[], int count, bool cut);
void print_table_header();
void print_table_row(const held_row &row);
std::string table_row(const held_row &row);
void print_table_border();

#endif
