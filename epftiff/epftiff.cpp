// epftiff: TIFF preview for path-code files of the earlier revision.
int main() { return 0; }
