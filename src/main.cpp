/*
 * Program entry: hands control to app::run and returns its result as the exit status.
 */
#include "app/run.h"

int main() { return pellucora::app::run(); }
