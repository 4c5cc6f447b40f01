#include "state/globals.h"

FILE* main_fptr = nullptr;
uint8_t sound_header[32] = {};
uint8_t sound_buffer[1000] = {};
std::string filename;
dos::file_status info = {};
int32_t filesize = 0;
int32_t numread = 0;
int32_t numwritten = 0;
int16_t byte = 0;
int32_t buffer_pos = 0;
float x_loc = 0.0f;
float height_scale = 1.0f;
float accuracy = 10.0f;
float time_scale = 0.0f;
int16_t sampling_rate = 0;
int16_t cut_x1 = 40;
int16_t cut_x2 = 40;
int16_t done = 0;
bool dither_conversions = false;
