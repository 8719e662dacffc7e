// Tokenizer: splits a script line into words (command level: blanks only;
// expression level: operators and brackets too) and data lines into fields.
#pragma once

enum {
    TOKEN_MAXTK = 500,    // token pointers of a caller's array (index 0 unused)
    TOKEN_BUFSIZE = 500,  // characters of a caller's token text buffer
    TOKEN_MAXWORDS = 280  // words of one line beyond which the line is refused
};

void token_norm(void);   // words end at blanks, operators and brackets
void token_space(void);  // words end at blanks only

// Split line into tk[1..*ntk] with the current mode, word texts into buffer.
// tk must hold TOKEN_MAXTK pointers and buffer TOKEN_BUFSIZE characters.
// line is modified in place. Returns 0, or 1 when the line was refused (more
// than TOKEN_MAXWORDS words, or more text than the arrays hold; a message
// was printed and the words that fitted are kept).
int token(char *line, char **tk, int *ntk, char *buffer);
// The same with explicit capacities (pointers in tk, characters in buffer).
int token_n(char *line, char **tk, int *ntk, char *buffer, int maxtk, int bufsize);

char *find_non_space(char *p);  // first character that is not blank or tab
char *find_term(char *p);       // last character of the word starting at p

// Split a data line at space , = tab newline form feed return; stop at a
// field starting with '"', '!' or ';'. Fields are upper-cased copies in
// buffer. line is consumed. Same capacities as token().
void token_data(char *line, char **tk, int *ntk, char *buffer);
void token_data_n(char *line, char **tk, int *ntk, char *buffer, int maxtk, int bufsize);
