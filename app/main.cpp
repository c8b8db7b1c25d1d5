/*
 * Hands the command line to run_program, whose result becomes the exit status.
 */
#include "app/run.h"

int main(int argc, char** argv) { return vesk::run_program(argc, argv); }
