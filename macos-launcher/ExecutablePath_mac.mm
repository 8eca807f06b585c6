#include "ExecutablePath.h"

#import <Foundation/Foundation.h>

std::string getExecutablePath(int, char **)
{
    @autoreleasepool {
        NSString *launcher = [NSProcessInfo processInfo].arguments.firstObject;
        if (launcher == nil) {
            return std::string();
        }
        NSString *folder = [launcher stringByDeletingLastPathComponent];
        if (folder.length == 0) {
            return std::string();
        }
        return std::string([folder fileSystemRepresentation]);
    }
}
