// epf.cpp: the .epf writer (EPS + TIFF preview).
//
// The file is built in memory front to back with placeholders for the
// offsets and lengths that are only known later; each placeholder is patched
// by going back to it (setl/setw) once its value is known. The whole file is
// then written in one pass by the output rule (platform/outfile.h), so it can
// also go to a FIFO or a device.
#include "printer/epf.h"
#include "base/msgout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/outfile.h"

namespace {

// TIFF field types used by the directory.
enum { T_ASCII = 2, T_SHORT = 3, T_LONG = 4 };

// The file being built.
struct epf_state {
    std::vector<unsigned char> out;  // the whole file
    long tcnt;      // bytes written so far (the end of the file)
    long tstart;    // start of the TIFF section
};
epf_state ep;

void put_bytes(const void *p, size_t n) {
    const unsigned char *b = (const unsigned char *)p;
    if (n) ep.out.insert(ep.out.end(), b, b + n);
    ep.tcnt += (long)n;
}

// 16-bit value; returns the position written at.
long sw(unsigned v) {
    long at = ep.tcnt;
    unsigned char b[2] = {(unsigned char)(v & 0xff), (unsigned char)((v >> 8) & 0xff)};
    put_bytes(b, 2);
    return at;
}

// 32-bit value; returns the position written at.
long sl(unsigned long v) {
    long at = ep.tcnt;
    unsigned char b[4] = {(unsigned char)(v & 0xff), (unsigned char)((v >> 8) & 0xff),
                          (unsigned char)((v >> 16) & 0xff), (unsigned char)((v >> 24) & 0xff)};
    put_bytes(b, 4);
    return at;
}

// Text with its terminating zero, padded with a zero to an even length.
long ss(const char *s) {
    long at = ep.tcnt;
    size_t n = std::strlen(s) + 1;
    put_bytes(s, n);
    if (n & 1) put_bytes("", 1);
    return at;
}

long sendmem(const void *p, size_t n) {
    long at = ep.tcnt;
    put_bytes(p, n);
    return at;
}

// Position relative to the start of the TIFF section.
long sa(long pos) { return pos - ep.tstart; }

// Go back to pos and write a 32-bit (setl) or 16-bit (setw) value there.
void setl(long pos, unsigned long v) {
    for (int i = 0; i < 4; i++) ep.out[(size_t)pos + i] = (unsigned char)((v >> (8 * i)) & 0xff);
}

void setw(long pos, unsigned v) {
    for (int i = 0; i < 2; i++) ep.out[(size_t)pos + i] = (unsigned char)((v >> (8 * i)) & 0xff);
}

// One directory entry with a SHORT value; returns the position of the value.
long entry_short(unsigned tag, unsigned v) {
    sw(tag);
    sw(T_SHORT);
    sl(1);
    long at = sw(v);
    sw(0);
    return at;
}

// Copy the EPS file, then one space when its length is odd, then CR LF.
// Returns the bytes written.
long read_eps(FILE *eps) {
    long n = 0;
    char buf[1000];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, eps)) > 0) {
        sendmem(buf, got);
        n += (long)got;
    }
    if (n & 1) {
        sendmem(" ", 1);
        n++;
    }
    sendmem("\r\n", 2);
    return n + 2;
}

unsigned char reverse_bits(unsigned char b) {
    unsigned char r = 0;
    for (int i = 0; i < 8; i++)
        if (b & (1u << i)) r |= (unsigned char)(0x80u >> i);
    return r;
}

// The image rows, top of the picture first: leftmost pixel in the highest
// bit, 1 = paper. Bits past nx in the last byte of a row are paper.
bool send_image(const epf_image *img) {
    int nb = (img->nx + 7) / 8;
    unsigned char *outbuff = (unsigned char *)std::malloc((size_t)img->nx + 10);
    if (!outbuff) {
        msg_printf("Memory allocation failure for outbuff \n");
        return false;
    }
    int spare = nb * 8 - img->nx;   // unused low bits of the last byte
    for (int i = 0; i < img->ny; i++) {
        int r = img->bottom_up ? img->ny - 1 - i : i;
        const unsigned char *row = img->rows + (long)r * img->stride;
        for (int k = 0; k < nb; k++) {
            unsigned char b = row[k];
            if (img->lsb_left) b = reverse_bits(b);
            if (img->ink_is_one) b = (unsigned char)~b;
            outbuff[k] = b;
        }
        if (spare) outbuff[nb - 1] |= (unsigned char)((1u << spare) - 1);
        sendmem(outbuff, (size_t)nb);
    }
    std::free(outbuff);
    return true;
}

}  // namespace

void epf_change_ext(const char *name, const char *ext, char *out, int size) {
    if (size <= 0) return;
    if (!name) name = "";
    // The first "." of the file name proper: a "." in a folder name ("../x")
    // is no extension.
    const char *base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    const char *dot = std::strchr(base, '.');
    size_t keep = dot ? (size_t)(dot - name) : std::strlen(name);
    std::string r(name, keep);
    r += ext;
    std::snprintf(out, (size_t)size, "%s", r.c_str());
}

int epf_write(const char *eps_name, const char *out_name, const epf_image *img) {
    if (!img || !img->rows || img->nx <= 0 || img->ny <= 0 || img->nx > 65535 || img->ny > 65535) {
        msg_printf("No picture to write to {%s} \n", out_name);
        return EPF_NO_OUTPUT;
    }
    // The EPS file is looked for first, so that nothing is created when it
    // is missing.
    FILE *eps = std::fopen(eps_name, "rb");
    if (!eps) {
        msg_printf("Unable to open {%s}, you must PSQOV /EPS first\n", eps_name);
        return EPF_NO_EPS;
    }
    ep.out.clear();
    ep.tcnt = 0;
    ep.tstart = 0;

    // 1. Header with placeholders.
    static const unsigned char magic[4] = {0xC5, 0xD0, 0xD3, 0xC6};
    sendmem(magic, 4);
    long ps_off = sl(0), ps_len = sl(0);
    sl(0);
    sl(0);
    long tiff_off = sl(0), tiff_len = sl(0);
    sw(0xFFFF);

    // 2. PostScript section.
    setl(ps_off, 30);
    long n = read_eps(eps);
    bool eps_bad = std::ferror(eps) != 0;
    setl(ps_len, (unsigned long)n);

    // 3. TIFF header and directory.
    ep.tstart = ep.tcnt;
    sw(0x4949);
    sw(42);
    sl(8);
    long count_at = sw(0);
    entry_short(255, 1);            // SubfileType
    entry_short(256, (unsigned)img->nx);
    entry_short(257, (unsigned)img->ny);
    entry_short(258, 1);            // BitsPerSample
    entry_short(259, 1);            // Compression: none
    entry_short(262, 1);            // PhotometricInterpretation: black is zero
    sw(273); sw(T_LONG); sl(1);     // StripOffsets
    long strip_at = sl(0);
    entry_short(284, 1);            // PlanarConfiguration
    sw(305); sw(T_ASCII);           // Software
    long soft_count_at = sl(0);
    long soft_at = sl(0);
    sl(0);                          // no next directory
    setw(count_at, 9);

    // 4. The image.
    long image_at = ep.tcnt;
    bool ok = send_image(img);   // false: no memory for the row buffer
    setl(strip_at, (unsigned long)sa(image_at));

    // 5. The Software text; its count includes the terminating zero.
    long text_at = ss(EPF_SOFTWARE);
    setl(soft_count_at, (unsigned long)std::strlen(EPF_SOFTWARE) + 1);
    setl(soft_at, (unsigned long)sa(text_at));

    // 6. The TIFF section in the header.
    setl(tiff_off, (unsigned long)ep.tstart);
    setl(tiff_len, (unsigned long)(ep.tcnt - ep.tstart));

    // 7. Write the file, and put it in place only when all went well.
    if (!ok || eps_bad) {
        if (eps_bad) msg_printf("Error reading {%s} \n", eps_name);
        std::fclose(eps);
        ep.out = std::vector<unsigned char>();
        return ok ? EPF_NO_OUTPUT : EPF_NO_MEMORY;
    }
    // The EPS file stays open until here, so that the output is refused
    // when it is the EPS file itself (under another name).
    of_file of;
    int e = of_same_file(out_name, fileno(eps)) ? OF_IS_INPUT : of_open(&of, out_name);
    std::fclose(eps);
    if (e == OF_IS_INPUT) {
        msg_printf("Will not write the picture over its own input {%s} \n", out_name);
    } else if (e) {
        msg_printf("Unable to create output file {%s} \n%s\n", out_name, of_strerror(e));
    } else {
        if (std::fwrite(ep.out.data(), 1, ep.out.size(), of.f) != ep.out.size()) e = errno ? errno : EIO;
        if (e) of_discard(&of);
        else e = of_commit(&of);
        if (e) msg_printf("Error writing {%s}: %s \n", out_name, of_strerror(e));
    }
    ep.out = std::vector<unsigned char>();
    return e ? EPF_NO_OUTPUT : EPF_OK;
}
