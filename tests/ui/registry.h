#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <map>

namespace soronea::test {

using UiTestFactory = std::function<QObject*()>;
inline std::map<QString, UiTestFactory>& uiTestClasses() {
    static std::map<QString, UiTestFactory> classes;
    return classes;
}
struct UiTestRegistration {
    UiTestRegistration(const QString& name, UiTestFactory f) { uiTestClasses()[name] = std::move(f); }
};

}  // namespace soronea::test

// Registers a Qt Test class; ctest finds it through "test_ui -list".
#define SORONEA_UI_TEST(Class) \
    static soronea::test::UiTestRegistration registration_##Class(#Class, [] { return new Class; })
