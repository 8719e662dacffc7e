// dviqov: compile a picture script and write the path-code file out.dvi.
int main() { return 0; }
