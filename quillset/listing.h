// The held jobs in two tables.
#ifndef QUILLSET_LISTING_H
#define QUILLSET_LISTING_H

#include "job_entries.h"

#include <terminal/table.h>

#include <string>

// Reads the held jobs page by page and prints them as two bordered tables or as JSON.
int list_held_jobs();
const terminal::TableLayout &job_table_layout();
void print_table_header();
void print_table_row(const held_row &row);
std::string table_row(const held_row &row);
void print_table_border();

#endif
