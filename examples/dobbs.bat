1 16800 x 2 y /ARQ
