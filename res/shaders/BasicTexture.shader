#shader vertex
#version 330 core
// A quad vertex: position, texture coordinate, opacity and colour factor.
layout(location = 0) in vec4 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in float alpha;
layout(location = 3) in vec3 colour;

uniform mat4 u_MVP;

out vec2 v_TexCoord;
out float v_Alpha;
out vec3 v_Colour;

void main()
{
    gl_Position = u_MVP * position;
    v_TexCoord = texCoord;
    v_Alpha = alpha;
    v_Colour = colour;
}

#shader fragment
#version 330 core
layout(location = 0) out vec4 fragColour;

in vec2 v_TexCoord;
in float v_Alpha;
in vec3 v_Colour;

uniform sampler2D u_Texture;
// The whole program's opacity, on top of each quad's own.
uniform float u_Alpha;

void main()
{
    vec4 texel = texture(u_Texture, v_TexCoord);
    fragColour = vec4(texel.rgb * v_Colour, texel.a * v_Alpha * u_Alpha);
}
