/*
 * Hands the command line to run_soramina and returns its exit status.
 */
#include "app/start.hpp"

int main(int argc, char* argv[])
{
    return soramina::run_soramina(argc, argv);
}
