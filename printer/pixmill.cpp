// pixmill: rasterise out.dvi for a printer, the screen or a preview file.
int main() { return 0; }
