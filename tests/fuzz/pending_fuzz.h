// Reset functions of modules still being written; weak placeholders in
// pending_fuzz.cpp stand in until the real ones land.
#pragma once

void box_clear(void);
void name_clear(void);
