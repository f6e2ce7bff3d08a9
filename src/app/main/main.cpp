/*
 * Hands the command line to RunApp, whose result becomes the exit code.
 */
#include "app/App.h"

int main(int argc, char** argv) { return vr360::RunApp(argc, argv); }
