/*
 * Hands the command line to OvraMain::run and returns its exit status.
 */
#include "app/OvraMain.h"

int main(int argc, char** argv) { return ovra::OvraMain::run(argc, argv); }
