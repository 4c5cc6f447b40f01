// KELDAR's own messages, as opposed to the DOS program's (a refusal, a
// key-script error, a screenshot or trace that could not be written):
// "keldar: ", the text and "\n" on standard error, after whatever standard
// output holds.
#pragma once

#include <cstdarg>

void keldar_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// keldar_message with its arguments as a va_list.
void keldar_vmessage(const char* format, va_list args);
