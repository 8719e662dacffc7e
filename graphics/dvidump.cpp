// dvidump: print a path-code file one record per line.
int main() { return 0; }
