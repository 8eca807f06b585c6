#include "TVKMutex.h"

#include <QRecursiveMutex>

TVKMutex::TVKMutex() : mvMutex(new QRecursiveMutex)
{
}
TVKMutex::~TVKMutex()
{
    delete mvMutex;
}
void TVKMutex::mpLock()
{
    mvMutex->lock();
}
void TVKMutex::mpUnlock()
{
    mvMutex->unlock();
}
