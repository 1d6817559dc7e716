// Printing attributes as "name=value" lines, and the two update actions.
#ifndef QUILLSET_ATTRIBUTES_H
#define QUILLSET_ATTRIBUTES_H

#include <cups/ipp.h>

char *format_attribute_values(ipp_attribute_t *attribute);
int print_attributes();
int update_printer_attributes();
int update_job_attributes();

#endif
