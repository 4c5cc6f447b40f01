// The help window of F1.
#pragma once

// Lists the editing commands in a window until a key is pressed.
void show_menu();
