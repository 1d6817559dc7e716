// The values of -s checked against the syntax that libcups encodes them
// with, before anything is sent.
#ifndef QUILLSET_OPTION_VALUES_H
#define QUILLSET_OPTION_VALUES_H

#include "state.h"

#include <cups/ipp.h>

// Whether every option's value is one that libcups sends as it was meant;
// writes, for each that is not, the option and the form expected. libcups
// reads a number with strtol and a boolean as "true unless true, on or
// yes", so "job-priority=high" would reach the server as 0. An attribute
// that libcups does not know takes its syntax from the value and fits.
bool option_values_fit(const option_list *options);

// The form a value of the tag must have, for the message.
const char *expected_form(ipp_tag_t tag);

// Whether the text of one value (one of a list) is what libcups reads
// for the tag: a keyword of an enum is judged by what libcups made of it.
bool value_fits(const char *value, ipp_tag_t tag);

#endif
