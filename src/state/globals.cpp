/*
 * Defines the program's shared variables and the values they have at start-up.
 */
#include "state/globals.h"

FILE* main_fptr = nullptr;
uint8_t sound_header[32] = {};
std::string filename;
dos::file_status info = {};
int16_t byte = 0;
float height_scale = 1.0f;
float accuracy = 10.0f;
int16_t done = 0;
bool dither_conversions = false;
