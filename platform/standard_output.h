// Standard output, checked once at the end. The terminal tools print through stdio
// and look at the outcome when they are done, as the system's own tools do: output
// lost on a full disk, a broken pipe, or a standard output closed before the start
// (">&-") gets one line on standard error and a failing exit status, instead of an
// end that says all went well.
#pragma once

// First thing in main, before any file is opened. When standard output is closed,
// holds its descriptor with the null device opened for reading only: no file the
// program opens can then take descriptor 1 (and receive what is printed), and every
// write to standard output fails as it would on the closed one.
void standard_output_begin();

// The program has already said on standard error that writing its standard output
// failed (a WAV or a tune written to "-"): standard_output_end adds no second line.
void standard_output_failure_reported();

// Last thing in main: flushes and closes standard output. When anything written to
// it was lost, says "PROGRAM: cannot write standard output: REASON" on standard
// error (unless already reported) and returns 1 in place of a status of 0; else
// returns status.
int standard_output_end(const char* program, int status);

// The system's side of standard_output_end: the error that a write of no bytes to
// standard output's descriptor meets now (a full device, a descriptor closed or
// held read only), or 0. It tells why after stdio has dropped what it could not
// write.
int standard_output_write_error();
