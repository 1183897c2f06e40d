// The main of every QML test file; kelvara_add_qml_test compiles it once per
// file with the file, the bundles and the settings file as definitions.
#include "qmltestrig.h"

int main(int argc, char *argv[])
{
    return kelvaraQuickTestMain(argc, argv, KELVARA_QML_TEST_NAME, KELVARA_QML_TEST_FILE,
                                KELVARA_QML_TEST_BUNDLES, KELVARA_QML_TEST_CONFIG);
}
