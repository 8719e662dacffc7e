// Small helpers shared by every layer.
#pragma once

// Bounded string copies.
void ncpy(char *dst, const char *src, int n);   // at most n chars, dst[n] = 0
void ncat(char *dst, const char *src, int n);   // append at most n chars
void mystrcpy(char **slot, const char *s);      // replace a heap string

// polar_xy and xy_polar take and give angles in degrees; myatan2 is atan2
// (radians) that gives 0 for the zero vector.
void polar_xy(double r, double angle, double *x, double *y);
void xy_polar(double dx, double dy, double *r, double *angle);
double myatan2(double y, double x);
